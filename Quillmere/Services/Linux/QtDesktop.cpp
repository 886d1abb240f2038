/*
 * Hands clipboard text and folder opening to Qt's application clipboard and desktop services.
 */
#include "QtDesktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

void QtDesktop::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtDesktop::openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
