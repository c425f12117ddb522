#pragma once

#include <QElapsedTimer>
#include <QList>

#include <algorithm>

// The times of one side of a case, a round each. The sides take turns round
// by round, so load from elsewhere on the machine falls on both alike, and
// the median round speaks for the side: a burst of load in one round moves
// it less than it moves a mean.
class RoundTimes
{
public:
    template<typename Work>
    void time(Work &&work)
    {
        QElapsedTimer clock;
        clock.start();
        work();
        m_ns.append(clock.nsecsElapsed());
    }

    double medianMs() const
    {
        if (m_ns.isEmpty())
            return 0;
        QList<qint64> sorted = m_ns;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype middle = sorted.size() / 2;
        const double ns = sorted.size() % 2 ? double(sorted.at(middle))
                                            : (double(sorted.at(middle - 1)) + double(sorted.at(middle))) / 2;
        return ns / 1e6;
    }

private:
    QList<qint64> m_ns;
};
