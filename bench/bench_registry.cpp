// Settings store speed: one settings read (construct TRegistry, OpenKey,
// ReadInteger, CloseKey) on a hive like the real one (about 90 values in 9
// keys) must take well under 100 microseconds (median).
//
// Runs in a private temporary configuration folder (XDG_CONFIG_HOME), so
// the user's own settings are never touched.

#include "common/Registry.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace corvina;

namespace {

// Writes 86 values in nine keys, counting the root. Each key is filled through one RegistryBatch
// and committed once.
void fillHive()
{
    const QString root = QStringLiteral("\\Software\\Corvina");
    auto batch = [&](const QString &sub, const std::function<void(RegistryBatch &)> &fill) {
        // Each call makes one batch for root + sub, fills it, then commits. This is one commit per
        // key rather than one per value.
        RegistryBatch b(RegRoot::CurrentUser, root + sub);
        fill(b);
        b.commit();
    };
    batch(QString(), [](RegistryBatch &b) {
        b.writeString(QStringLiteral("Version"), QStringLiteral("2.0b"));
        b.writeString(QStringLiteral("InstallDir"), QStringLiteral("/opt/corvina/"));
        for (const char *n : {"Counter", "Left", "Top", "Width", "Height", "WindowState", "SplitLeft",
                              "ListPanelHeight", "ListboxPanel", "ViewStyle", "SortBy", "PlayerLeft", "PlayerTop"})
            b.writeInteger(QString::fromLatin1(n), 300);
    });
    batch(QStringLiteral("\\General"), [](RegistryBatch &b) {
        for (const char *n : {"AutoOpen", "ClearListAlways", "AutoUpdateList", "ShowListBox", "ShowToolbar",
                              "ShowStatusbar", "ShowListBoxStatus", "BeepOnError", "SaveSettings"})
            b.writeBool(QString::fromLatin1(n), true);
        // StartupDir is written as an integer among booleans.
        b.writeInteger(QStringLiteral("StartupDir"), 2);
        b.writeString(QStringLiteral("LastDir"), QStringLiteral("/home/user/Pictures/Holiday 2023"));
    });
    batch(QStringLiteral("\\Files"), [](RegistryBatch &b) {
        for (const char *n :
             {"DisplayDir", "ShowHidden", "AllowUndo", "ConfirmOverwrite", "ConfirmDelete", "ConfirmFileDrop"})
            b.writeBool(QString::fromLatin1(n), true);
        b.writeString(QStringLiteral("Filter"),
                      QStringLiteral("*.BMP;*.JPG;*.GIF;*.PNG;*.PCX;*.ICO;*.WMF;*.TGA;*.TIF;*.PCD;*.WAV;"
                                     "*.MID;*.RMI;*.AVI;*.MOV;*.MPG;*.DAT;*.CUR;*.ANI"));
    });
    batch(QStringLiteral("\\Image"), [](RegistryBatch &b) {
        for (const char *n : {"DitherImage", "ShowProgressBar", "StretchImage", "TileImage", "CenterImage",
                              "AnimatedGIF", "LoadImageInfo", "ShowImageToolbar", "ManualSlideShow", "RandomSlides"})
            b.writeBool(QString::fromLatin1(n), false);
        b.writeInteger(QStringLiteral("ToolbarKind"), 1);
        // main reads back this DelayTime of 5 to check the hive before any benchmark runs.
        b.writeInteger(QStringLiteral("DelayTime"), 5);
    });
    batch(QStringLiteral("\\Conversion"), [](RegistryBatch &b) {
        for (const char *n : {"ConvertTo", "SaveRes", "JPGSaveQuality", "JPGSmoothQuality", "TIFFCompression"})
            b.writeInteger(QString::fromLatin1(n), 75);
        b.writeBool(QStringLiteral("SavePNGInterlaced"), false);
        b.writeBool(QStringLiteral("PromptOverwrite"), false);
    });
    batch(QStringLiteral("\\Playback"), [](RegistryBatch &b) {
        for (const char *n : {"AutoPlay", "AutoRepeat", "AutoLoadNext", "ShowPlayerPanel", "AutoOpenDAT"})
            b.writeBool(QString::fromLatin1(n), true);
    });
    batch(QStringLiteral("\\ZIP"), [](RegistryBatch &b) {
        b.writeString(QStringLiteral("Filename"), QStringLiteral("/home/user/archive.zip"));
        b.writeInteger(QStringLiteral("Action"), 0);
        b.writeInteger(QStringLiteral("Compression"), 0);
        for (const char *n : {"SpanDisks", "ClearDisks", "RecurseFolders", "MoveFiles", "IncludeDirEntries",
                              "IncludeVolume", "IncludeHidden", "Overwrite", "UseFoldernames"})
            b.writeBool(QString::fromLatin1(n), false);
        b.writeString(QStringLiteral("ExtractDir"), QStringLiteral("/home/user/extracted"));
    });
    batch(QStringLiteral("\\Bookmark"), [](RegistryBatch &b) {
        for (int i = 0; i < 6; ++i)
            b.writeString(QString::number(i), QStringLiteral("/home/user/folder number %1").arg(i));
    });
    // The last key written; "9" below is the value BM_ReadSettingLastKey reads.
    batch(QStringLiteral("\\Target History"), [](RegistryBatch &b) {
        for (int i = 0; i < 10; ++i)
            b.writeString(QString::number(i), QStringLiteral("/media/backup/target %1").arg(i));
    });
}

// The measured operation: one settings read as the program does it.
int readSetting(const QString &key, const QString &name)
{
    // A new TRegistry on each call, so construction falls inside the measured time.
    TRegistry reg;
    reg.OpenKey(key, false);
    const int value = reg.ReadInteger(name);
    reg.CloseKey();
    return value;
}

void BM_ReadSetting(benchmark::State &state)
{
    // The key has no leading backslash, while fillHive wrote one; the check in main shows this
    // form still reads back the 5.
    const QString key = QStringLiteral("Software\\Corvina\\Image");
    const QString name = QStringLiteral("DelayTime");
    // DoNotOptimize keeps the result, so the call cannot be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(readSetting(key, name));
}
// 15 repetitions with aggregates only, so the report shows mean, median and spread instead of 15
// rows.
BENCHMARK(BM_ReadSetting)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The last value of the last key: the whole file is scanned either way.
void BM_ReadSettingLastKey(benchmark::State &state)
{
    const QString key = QStringLiteral("Software\\Corvina\\Target History");
    for (auto _ : state) {
        TRegistry reg;
        reg.OpenKey(key, false);
        benchmark::DoNotOptimize(reg.ReadString(QStringLiteral("9")));
        reg.CloseKey();
    }
}
BENCHMARK(BM_ReadSettingLastKey)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Median of single calls, timed one by one (the figure of the requirement).
void BM_ReadSettingPerCallMedian(benchmark::State &state)
{
    const QString key = QStringLiteral("Software\\Corvina\\Image");
    const QString name = QStringLiteral("DelayTime");
    std::vector<double> us;
    // Reserving 65,536 slots keeps reallocation out of the timed loop for that many calls.
    us.reserve(1 << 16);
    for (auto _ : state) {
        // Each sample also includes the cost of the two clock reads.
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readSetting(key, name));
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        // The 99th percentile is at index size*99/100; 10,000 samples give index 9,900. The empty
        // check keeps both indexes in range.
        state.counters["p99_us"] = us[us.size() * 99 / 100];
    }
}
BENCHMARK(BM_ReadSettingPerCallMedian)->Unit(benchmark::kMicrosecond);

// One write: locked read-modify-write with fsync and rename (for reference).
void BM_WriteSetting(benchmark::State &state)
{
    const QString key = QStringLiteral("Software\\Corvina\\Image");
    // ++i writes a different value on every iteration, so each write changes the stored value.
    int i = 0;
    for (auto _ : state) {
        TRegistry reg;
        reg.OpenKey(key, false);
        reg.WriteInteger(QStringLiteral("DelayTime"), ++i);
        reg.CloseKey();
    }
}
BENCHMARK(BM_WriteSetting)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The folder is deleted when main returns, and the hive goes with it.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    // Set before fillHive, so every TRegistry and RegistryBatch below works in this folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    fillHive();
    // Confirms the hive was written and that this key form finds it, before any numbers are taken.
    if (readSetting(QStringLiteral("Software\\Corvina\\Image"), QStringLiteral("DelayTime")) != 5) {
        std::fprintf(stderr, "hive not as expected\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Exits with 1 on any argument the benchmark library does not know.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
