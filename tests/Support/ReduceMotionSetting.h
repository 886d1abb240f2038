#pragma once

#include <QByteArray>
#include <QTest>

// Sets the desktop's reduce-motion preference (through the override the application reads)
// for as long as it lives, and puts back what was there.
class ReduceMotionSetting
{
public:
    explicit ReduceMotionSetting(bool on)
        : m_before(qgetenv("QUILLMERE_REDUCE_MOTION"))
    {
        qputenv("QUILLMERE_REDUCE_MOTION", on ? "1" : "0");
    }
    ~ReduceMotionSetting() { qputenv("QUILLMERE_REDUCE_MOTION", m_before); }
    ReduceMotionSetting(const ReduceMotionSetting &) = delete;
    ReduceMotionSetting &operator=(const ReduceMotionSetting &) = delete;

private:
    QByteArray m_before;
};

// The two rows of a test that runs with and without reduced motion: a bool column "reduce".
inline void addReduceMotionRows()
{
    QTest::addColumn<bool>("reduce");
    QTest::addRow("motion") << false;
    QTest::addRow("reduced motion") << true;
}
