// Logins with the keyring's passwords. Many sites lock an account after a handful of
// failed logins, and a routine password change leaves the old one in the keyring: the
// lines that share a keyring item take turns to present it until it has logged in once,
// and none presents it by itself again once the server refused it.

#include "ShareStore.h"

namespace {

// How long an account's turn to log in waits for a login the server has not answered.
constexpr double LoginTurnBound = 3.0;

QString refusedText()
{
    return Mounter::describe(80);
}

} // namespace

std::optional<QString> ShareStore::accountOf(const ShareSpec &spec)
{
    if (spec.askEveryTime || !spec.proto.supportsUser() || spec.user.isEmpty())
        return std::nullopt;
    return spec.host + u'\n' + spec.user + u'\n' + spec.proto.rawValue();
}

bool ShareStore::mayLogIn(const ShareSpec &spec)
{
    const std::optional<QString> account = accountOf(spec);
    if (!account)
        return true;
    if (m_refusedAccounts.contains(*account)) {
        failMount(spec.id, spec.name, refusedText(), false);
        return false;
    }
    if (m_trustedAccounts.contains(*account))
        return true;
    const auto turn = m_loginTurns.constFind(*account);
    if (turn != m_loginTurns.constEnd() && *turn != spec.id) {
        QList<QUuid> &queue = m_loginQueue[*account];
        if (!queue.contains(spec.id))
            queue.append(spec.id);
        return false;
    }
    m_loginTurns.insert(*account, spec.id);
    return true;
}

bool ShareStore::waitsForLogin(const QUuid &id) const
{
    for (const QList<QUuid> &queue : m_loginQueue) {
        if (queue.contains(id))
            return true;
    }
    return false;
}

void ShareStore::endLoginTurn(const QUuid &id, LoginAnswer answer)
{
    const std::optional<ShareSpec> spec = specWithID(id);
    if (spec && answer == LoginAnswer::accepted)
        loginAccepted(*spec);
    QStringList ended;
    for (auto it = m_loginTurns.cbegin(); it != m_loginTurns.cend(); ++it) {
        if (it.value() == id)
            ended.append(it.key());
    }
    for (auto it = m_overdueLogins.begin(); it != m_overdueLogins.end();) {
        if (it.value() != id) {
            ++it;
            continue;
        }
        // A late answer that says whether the password stands ends the turn of the line
        // that took over: the waiting lines need not wait for that one too.
        if (answer != LoginAnswer::none && !ended.contains(it.key()))
            ended.append(it.key());
        it = m_overdueLogins.erase(it);
    }
    for (const QString &account : std::as_const(ended))
        passLoginTurn(account);
}

void ShareStore::passLoginTurn(const QString &account)
{
    m_loginTurns.remove(account);
    // In order: once trusted or refused, every waiting line goes on or fails at once;
    // after an answer that said nothing of the password, the first takes the next turn.
    const QList<QUuid> waiting = m_loginQueue.take(account);
    for (const QUuid &next : waiting) {
        const ShareRuntime *runtime = runtimeOf(next);
        const std::optional<ShareSpec> line = specWithID(next);
        if (line && runtime && runtime->machine.phase == LinkMachine::Phase::mounting && !m_attempts.contains(next))
            performMount(*line);
    }
}

// The server answers a login at once, with yes or no; a mount may still hang after it, on a
// share that stopped answering, until its deadline. So a turn waits only a short while for
// its line's answer, and then the next line logs in while that one goes on. Only one turn
// passes so until the overdue login answers: a changed password costs the account at most
// two refused logins.
void ShareStore::watchLoginTurn(const ShareSpec &spec, quint64 token)
{
    const std::optional<QString> account = accountOf(spec);
    if (!account || m_loginTurns.value(*account) != spec.id)
        return;
    services().clock->after(LoginTurnBound, this, [this, id = spec.id, token, account = *account] {
        if (!isCurrentAttempt(id, token) || m_loginTurns.value(account) != id || m_overdueLogins.contains(account))
            return;
        m_overdueLogins.insert(account, id);
        passLoginTurn(account);
    });
}

void ShareStore::loginAccepted(const ShareSpec &spec)
{
    const std::optional<QString> account = accountOf(spec);
    if (!account)
        return;
    m_trustedAccounts.insert(*account);
    m_doubtedAccounts.remove(*account);
    m_refusedAccounts.remove(*account);
    retryRefusedLines(*account);
}

void ShareStore::loginRefused(const ShareSpec &spec, bool noticed)
{
    const std::optional<QString> account = accountOf(spec);
    if (!account)
        return;
    m_trustedAccounts.remove(*account);
    if (m_refusedAccounts.contains(*account))
        return;
    m_refusedAccounts.insert(*account);
    // One notice for the account, whichever of its lines met the refusal first.
    if (noticed && notifyDrops()) {
        holdNotices();
        m_notices.needsPassword(spec.name);
        releaseNotices();
    }
}

void ShareStore::retryRefusedLines(const QString &account)
{
    const QList<ShareSpec> shares = m_shares;
    for (const ShareSpec &spec : shares) {
        ShareRuntime *runtime = runtimeOf(spec.id);
        if (!runtime || accountOf(spec) != account || runtime->machine.phase != LinkMachine::Phase::failed
            || runtime->machine.userDetached || runtime->lastError != refusedText())
            continue;
        runtime->machine.arm(scheduleNow());
        publish(&ShareStore::runtimeChanged);
    }
}
