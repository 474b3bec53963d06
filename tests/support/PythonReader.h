#pragma once
// Reads an mbox back with a python3 script of a test (Python's own `email` package: what a mail
// program sees), the script printing a JSON array, one element per message.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <fstream>
#include <string>

namespace tessaly::test {

// Writes `script` as `scriptPath`, runs it on `file` and returns the array it printed; a script
// that fails fails the test, with what it printed.
inline QJsonArray PythonJsonArray(const std::string& script, const std::string& scriptPath,
                                  const std::string& file) {
    std::ofstream(scriptPath, std::ios::binary) << script;
    const std::string command = "python3 " + scriptPath + " " + file;
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe == nullptr) return {};
    std::string json;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) json.append(buf, n);
    EXPECT_EQ(::pclose(pipe), 0) << json;
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
}

}  // namespace tessaly::test
