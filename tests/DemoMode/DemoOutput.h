#pragma once

// Reading back what a recorded demo left in its folder.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

inline QJsonDocument readDemoFile(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}

// The texts of "captions.json", in its order.
inline QStringList demoCaptions(const QString &folder)
{
    QStringList texts;
    const QJsonArray captions = readDemoFile(folder, QStringLiteral("captions.json")).array();
    for (const QJsonValue &caption : captions)
        texts << caption.toObject().value(QStringLiteral("text")).toString();
    return texts;
}

// The five scenes' captions.
inline const QStringList tourCaptions{
    QStringLiteral("Every share is a live line"),  QStringLiteral("Drops reconnect on their own"),
    QStringLiteral("Switch routes, lines follow"), QStringLiteral("Add a line by address"),
    QStringLiteral("Every drop and recovery, logged"),
};
