/*
 * Keeps a registry of tests keyed by their source file's stem, filled before main() runs. As the
 * batch's main(), it runs the test whose stem matches the name the program was started under; with
 * no match it lists every registered name and returns 2.
 */
#include "TestBatch.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Drops the directories and everything from the first dot on: "tests/UI/tst_Controls.cpp" gives
// "tst_Controls", and "a.b.cpp" gives only "a".
std::string stem(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    return name.substr(0, name.find('.'));
}

// Filled before main() by each test's static initialiser, read only afterwards.
std::map<std::string, TestBatch::Run> &tests()
{
    static std::map<std::string, TestBatch::Run> all;
    return all;
}

} // namespace

bool TestBatch::add(const char *sourceFile, Run run)
{
    // A second source with the same stem is not added, and the call returns false.
    return tests().emplace(stem(sourceFile), run).second;
}

int main(int argc, char *argv[])
{
    const std::string program = stem(argv[0]);
    const auto test = tests().find(program);
    if (test != tests().end())
        return test->second(argc, argv);

    std::fprintf(stderr, "%s holds the tests below; start one through the link named after it:\n", program.c_str());
    for (const auto &[name, run] : tests())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}
