/*
 * Implements the clock with UTC wall time and single-shot Qt timers, whose work is dropped if the
 * context object is destroyed first.
 */
#include "dictation/DictationClock.h"

#include <QTimer>

namespace tavo {
namespace {

class SystemClock : public DictationClock {
public:
    QDateTime now() override { return QDateTime::currentDateTimeUtc(); }
    void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override {
        QTimer::singleShot(delay, context, std::move(work));
    }
};

} // namespace

std::unique_ptr<DictationClock> DictationClock::system() { return std::make_unique<SystemClock>(); }

} // namespace tavo
