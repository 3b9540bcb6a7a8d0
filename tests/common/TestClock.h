// SPDX-License-Identifier: MIT
#pragma once

#include "store/History.h"

#include <QDateTime>

namespace corvane::test {

// A workstation's clock that moves only when the test says: its time, set off the real one by offsetMs, and its
// monotonic count.
class TestClock : public history::Clock {
public:
    explicit TestClock(qint64 offsetMs = 0) : m_start(QDateTime::currentDateTimeUtc().addMSecs(offsetMs)) {}
    QDateTime now() const override { return m_start.addMSecs(m_elapsed); }
    qint64 monotonicMs() const override { return 1000000 + m_elapsed; }
    void advance(qint64 ms) { m_elapsed += ms; }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
};

} // namespace corvane::test
