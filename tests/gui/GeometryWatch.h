#pragma once
// The geometry tests' time limit: what the test has open now, told to the watch, is what a test
// that runs out of time fails with.

#include <string>

namespace tessaly::test {

void NowOpen(const std::string& what);

}  // namespace tessaly::test
