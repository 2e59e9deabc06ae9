#pragma once

#include <QtGlobal>

#include <functional>

// Whether a step of a picture's worker is to stop: its future was cancelled,
// or it has used up the processor time it was given on its thread. Asked
// before every read of the picture, so it must be cheap.
class WorkBudget
{
public:
    WorkBudget(std::function<bool()> cancelled, qint64 budgetNs);

    bool operator()();
    // Whether the time given is used up, looked at now.
    bool spent() const;
    qint64 leftNs() const;

private:
    std::function<bool()> m_cancelled;
    qint64 m_end;
    qint64 m_lookedAt;
    bool m_spent = false;
};
