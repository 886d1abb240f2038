#pragma once

#include "Mounter.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Ejects a kernel mount (an fstab "user" mount, say) with umount, started directly, never
// through a shell. When the deadline passes first, the answer is "took too long", the
// process is killed and everything the call holds is released at once: an unmount stuck
// in the kernel leaves nothing behind but its process id, reaped whenever it ends.
namespace KernelUnmount {

// Answers once, on context's thread; nothing when context is gone.
void run(const QString &program, const QStringList &arguments, std::chrono::milliseconds deadline,
         QObject *context, Mounter::UnmountDone done);

// Calls still holding a process, pipe or timer.
int running();

} // namespace KernelUnmount
