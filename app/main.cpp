// The composition root: builds the real services, runs the start-up and then
// the event loop.
#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/immediateprogramend.h"
#include "platform/programstarter.h"
#include "platform/qtmessageboxes.h"
#include "platform/qtnotificationarea.h"
#include "platform/randomsource.h"
#include "platform/screenmetrics.h"
#include "scheduler/startup.h"

#include <QApplication>
#include <QProcess>

#include <cmath>
#include <random>

namespace {

// STAND-IN until the real program starter and random source land in
// src/platform (PosixProgramStarter, TimeSeededRandom): a detached start of
// the split command line, and a generator seeded from the time of day.
class StandInProgramStarter final : public velmora::ProgramStarter {
  public:
    void start(const QString& commandLine) override {
        QStringList args = QProcess::splitCommand(commandLine);
        if (args.isEmpty() || !QProcess::startDetached(args.takeFirst(), args))
            throw velmora::AppError(velmora::errnum::FileNotFound,
                                    QStringLiteral("Файл не найден"));
    }
};

class StandInRandom final : public velmora::RandomSource {
  public:
    void reseed(float secondsSinceMidnight) override {
        engine_.seed(static_cast<unsigned>(std::lround(secondsSinceMidnight * 1000.0f)));
    }
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

  private:
    std::mt19937 engine_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The task list window only hides when closed; the program lives in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    velmora::SystemClock clock;
    velmora::QtMessageBoxes boxes;
    velmora::QtNotificationArea area;
    StandInProgramStarter starter;
    StandInRandom random;
    velmora::ImmediateProgramEnd programEnd;
    const velmora::HostServices services{
        clock, boxes, area, starter, random, programEnd, &velmora::twipsPerPixelX};

    velmora::Startup startup(QCoreApplication::applicationDirPath(), services);
    startup.Main();
    return app.exec();
}
