#pragma once
// The installer's fixed texts and the distribution it installs.
#include <QString>

namespace corvina::setup {

inline const QString kProductVersion = QStringLiteral("2.0b");
inline const QString kSetupVersion = QStringLiteral("SETUP v1.2c");
inline const QString kMakerLine = QStringLiteral("The Corvina developers");
inline const QString kProgramName = QStringLiteral("cvnview");
inline const QString kSetupName = QStringLiteral("setup");
inline const QString kShortcutName = QStringLiteral("Corvina.desktop");
inline const QString kIconName = QStringLiteral("corvina.svg");
inline const QString kHelpFolder = QStringLiteral("help");

// One file (or, for help/, a folder copied whole) of the distribution, in
// copy order. Missing optional files are skipped without a word; a missing
// required one fails the install before anything changes.
struct DistributionItem {
    QString name;
    bool required;
    bool removedOnUninstall;
    bool folder = false;
};

inline const DistributionItem kDistribution[] = {
    {kProgramName, true, true},
    // Optional until the help pages ship with every build.
    {kHelpFolder, false, true, true},
    {kIconName, true, true},
    {kSetupName, true, false},
    {QStringLiteral("README.TXT"), false, true},
    {QStringLiteral("WHATSNEW.TXT"), false, true},
    {QStringLiteral("FILE_ID.DIZ"), false, true},
};

} // namespace corvina::setup
