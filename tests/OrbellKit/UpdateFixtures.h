#pragma once

#include "StallMeter.h"
#include "UpdateManifest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Building blocks for update tests: signing keys, application folders and zip archives.
namespace UpdateFixtures {

struct KeyPair
{
    QByteArray publicKey; // raw 32 bytes
    QByteArray secretKey; // raw 64 bytes

    static KeyPair make();
    QString publicBase64() const;
    // Base64 of the detached Ed25519 signature of `data`.
    QString sign(const QByteArray &data) const;
};

// "<folder>/<name>.AppDir" with AppRun, usr/bin/<program> (a copy of an ELF program) and
// Info.json holding `info`. Returns the folder's path.
QString makeAppDir(const QString &parent, const QString &name, const QJsonObject &info,
                   const QString &program = QStringLiteral("quillmere"));
QJsonObject info(const QString &identifier, const QString &version);

// One member of a hand-made archive.
struct Entry
{
    enum class Type { file, folder, symlink, hardlink, fifo, device };
    QString name;
    Type type = Type::file;
    QByteArray content; // file content
    int mode = 0644;
    QString target; // symlink or hard link target
};

QByteArray zip(const QList<Entry> &entries);
// A stored (uncompressed) zip written byte by byte, whose entries carry any Unix mode,
// file type bits included: what an ordinary archive writer refuses to make.
QByteArray rawZip(const QList<QPair<QString, int>> &namesAndModes);
// One member of a stored zip written byte by byte: its name exactly as given, marked as
// UTF-8 or not, whatever the bytes are, and its extra fields.
struct StoredEntry
{
    QByteArray name;
    int mode = 0100644; // file type bits included
    QByteArray content;
    bool markedUtf8 = false;
    QByteArray extra;
};
QByteArray storedZip(const QList<StoredEntry> &entries);
// The extra field some zip writers add to an entry named `name` (the bytes of another
// character set) to give its name in UTF-8 as well: `utf8`.
QByteArray unicodePathField(const QByteArray &name, const QByteArray &utf8);
// Every file and folder below `folder`, named relative to `base`, as stored entries.
QList<StoredEntry> storedEntries(const QString &folder, const QString &base);
// Every file, folder and link below `folder`, named relative to `base`.
QByteArray zipFolder(const QString &folder, const QString &base);

// The list of contents of the tree at `folder` as it stands on the disk, `folder` itself
// included, as the install script lists its copy; none when it holds anything but
// folders, files and links.
std::optional<UpdateManifest> manifestOf(const QString &folder);

// Every path below `folder` (relative), sorted.
QStringList listTree(const QString &folder);

// This process's resident memory (VmRSS), and its peak (VmHWM) since `resetPeakResident`,
// in bytes.
qint64 residentBytes();
qint64 peakResidentBytes();
void resetPeakResident();

// Under AddressSanitizer freed memory waits in quarantine and every allocation carries
// shadow memory, so the resident size measures the sanitizer rather than the program:
// memory bounds are checked in the ordinary build only.
// It also slows every step several times over, so that a pause of the event loop measures
// the sanitizer too: bounds on the longest pause are checked there only as well.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMERE_UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUILLMERE_UNDER_ADDRESS_SANITIZER)
constexpr bool residentSizeIsTheProgramsOwn = false;
constexpr bool pausesAreTheProgramsOwn = false;
#else
constexpr bool residentSizeIsTheProgramsOwn = true;
constexpr bool pausesAreTheProgramsOwn = true;
#endif

// Beats on the event loop from its construction: the longest the thread did not answer,
// by its own doing (StallMeter).
class Heartbeat : public StallMeter
{
public:
    Heartbeat()
        : StallMeter(5)
    {
        start();
    }
};

} // namespace UpdateFixtures
