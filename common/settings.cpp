/*
 * Reads and writes keys in one section of the settings file in the program folder through the
 * platform's profile helpers, with the path worked out again on each call. The results of writes
 * are ignored. SetIniMany applies all its keys in a single edit of the document.
 */
#include "common/settings.h"

#include "common/appinfo.h"
#include "platform/inifile.h"
#include "platform/savefile.h"

#include <QDir>

namespace {
const QString kSection = QStringLiteral("Main Set");
}

QString settingsFilePath() { return QDir(programFolder()).filePath(QStringLiteral("set.ini")); }

QString GetIni(const QString& Key) {
    // A missing key becomes an empty string before the cut.
    return platform::cutToProfileBuffer(
        platform::readProfileString(settingsFilePath(), kSection, Key).value_or(QString()));
}

void SetIni(const QString& Key, const QString& Value) {
    (void)platform::writeProfileString(settingsFilePath(), kSection, Key, Value);
}

void SetIniMany(const QList<QPair<QString, QString>>& KeyValues) {
    (void)platform::editProfile(settingsFilePath(), [&](platform::IniDocument& doc) {
        for (const auto& [k, v] : KeyValues)
            doc.setValue(kSection, k, v);
    });
}

void RemoveIni(const QString& Key) {
    (void)platform::writeProfileString(settingsFilePath(), kSection, Key, std::nullopt);
}

void protectSettingsFile() {
    const QString path = settingsFilePath();
    (void)platform::makeOwnerOnly(path);
    // Leftover files from interrupted saves of the same path are also made owner-only.
    for (const QString& leftover : platform::saveLeftovers(path))
        (void)platform::makeOwnerOnly(leftover);
}
