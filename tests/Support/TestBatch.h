#pragma once

// A test compiled into a batch (quillmere_add_test BATCH in cmake/QuillmereTesting.cmake):
// QTEST_MAIN and its kin add the test to the batch under its source's name, in place of
// defining main(), and the batch runs the test whose name it was started under.

#include <QTest>

namespace TestBatch {

using Run = int (*)(int argc, char *argv[]);

// Adds the test defined in `sourceFile` (its __FILE__): it runs as the program named after
// the file, without its extension.
bool add(const char *sourceFile, Run run);

} // namespace TestBatch

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                   \
    static int quillmereRun##TestObject(int argc, char *argv[])                              \
    {                                                                                         \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                    \
        __VA_ARGS__                                                                           \
        TestObject tc;                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                            \
        return QTest::qExec(&tc, argc, argv);                                                 \
    }                                                                                         \
    static const bool quillmereInBatch##TestObject = TestBatch::add(__FILE__, quillmereRun##TestObject);
