#pragma once

#include <QtGlobal>

#include <functional>

// The work one picture's decoding may cost, whatever the format and the library: CPU time of the
// thread that decodes it, counted from the budget's making (so it is made on that thread). Every
// decoder asks ended() as it goes (libpng before each row; Qt's readers each time they take a
// piece of the file, see BudgetDevice), and a decoding whose budget has ended counts as failed.
// Time the thread waits for a core does not count, so a loaded machine does not refuse pictures
// that an idle one shows. The thread's CPU clock is read only when the wall clock says the budget
// may be spent: a thread's CPU time never grows faster than the time that passes.
class DecodeBudget {
public:
    // A few hundred milliseconds: a picture of a few megapixels decodes in a tenth of that, a
    // 5600 x 5600 PNG drawn small in half.
    static constexpr int defaultCpuMs = 400;

    // stopped, when set, ends the decoding as well (the application ending).
    explicit DecodeBudget(std::function<bool()> stopped = {}, int cpuMs = defaultCpuMs);

    // Whether the decoding must end: its CPU time is used up or stopped says so. Once true, stays.
    [[nodiscard]] bool ended();
    // Whether it was the CPU time that ended it.
    [[nodiscard]] bool isSpent() const { return spent; }

private:
    std::function<bool()> stopped;
    qint64 limitNs;
    qint64 cpuStartNs;
    // The thread's CPU time used and the wall clock when the CPU clock was last read.
    qint64 cpuUsedNs = 0;
    qint64 wallCheckedNs;
    bool spent = false;
    bool stoppedNow = false;
};
