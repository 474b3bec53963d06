# The window guard (support/WindowGuard.h) for the tests and the benchmarks that show windows:
# both folders include this file; the library is made once.
include_guard(GLOBAL)
if(TARGET tessaly_gui)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_library(tessaly_window_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/WindowGuard.cpp)
  tessaly_layer(tessaly_window_guard SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. FOLDERS support)
  target_link_libraries(tessaly_window_guard PUBLIC tessaly_flags Qt6::Widgets Threads::Threads)
endif()
