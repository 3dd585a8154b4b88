// How long from the click on a sound file until it plays: PlaySound on the
// real player, then the first position the device reports past zero.
// Run on demand: bench_player_start [runs]

#include "cvnview/viewer/player/MidiSoundFont.h"
#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/viewer/Player.h"
#include "cvnview/viewer/player/QtMediaBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace corvina;

// Startup order: the config home and the MIDI font choice are set up before QApplication exists.
// The run count comes from argv[1]; a non-numeric or zero value still gives at least one run, and
// without an argument 10 runs are made.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // As cvnview starts: the small MIDI font first.
    corvina::useQuickMidiSoundFont();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    ScriptedDialogProvider dialogs;
    ScopedDialogProvider scope(&dialogs);
    {
        // Both position values are written so that the TPlayer built below finds them. A missing
        // value makes the player report a message, and any message turns the exit code into 1.
        TRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Corvina"), true);
        reg.WriteInteger(QStringLiteral("PlayerLeft"), 0);
        reg.WriteInteger(QStringLiteral("PlayerTop"), 0);
    }
    TPlayer player(nullptr);
    // The cast assumes the player's default backend is a QtMediaBackend; the loop reads that
    // backend's QMediaPlayer position directly.
    auto *media = static_cast<QtMediaBackend *>(player.backend());

    for (const char *name : {"fixture.wav", "fixture.mid"}) {
        const QString path = QStringLiteral(CORVINA_SHARED_DIR "/corpora/media/samples/") + QLatin1String(name);
        QList<qint64> opened, playing;
        for (int i = 0; i < runs; ++i) {
            // Closing first makes every run open the file from scratch rather than reuse the one
            // still loaded.
            player.ClosePlayer();
            QElapsedTimer t;
            t.start();
            player.PlaySound(path);
            opened << t.elapsed();
            // Events are pumped until the reported position moves past zero, waiting at most 5 ms
            // per round. After 10 s the loop gives up, so a file that never plays shows up as
            // about 10000 ms.
            while (media->mediaPlayer()->position() <= 0 && t.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            playing << t.elapsed();
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::printf("  run %d: returned %lld ms, playing %lld ms, mode %d, status %d\n", i, opened.last(),
                            playing.last(), int(media->mode()), int(media->mediaPlayer()->mediaStatus()));
        }
        std::sort(opened.begin(), opened.end());
        std::sort(playing.begin(), playing.end());
        // After sorting, index runs/2 is the median (for 10 runs the sixth value) and last() is
        // the slowest time to playback.
        std::printf("%-12s PlaySound returns: median %lld ms; playing: median %lld ms, worst %lld ms (%d runs)\n", name,
                    opened[runs / 2], playing[runs / 2], playing.last(), runs);
    }
    player.ClosePlayer();
    return dialogs.messages.isEmpty() ? 0 : 1;
}
