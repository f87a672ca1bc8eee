/*
 * Carries out edits to goals and people, and the actions on a phone number. Each edit follows one
 * path: the repository call stands in a try block, its failure is logged and ends the method, and
 * what comes after runs only once the data is stored. An import sends every contact through the
 * single-contact path with toasts and reload turned off, then does both once for the whole batch.
 * Phone actions ask the formatter for a link, and open() hands it to the platform's opener.
 */
#include "store/goal_people_actions.h"

#include "store/conversions.h"

#include <QUrl>
#include <quillet/canvas_formatter.h>

namespace quillet::app {

namespace {

std::vector<std::string> toStdList(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(std::size_t(texts.size()));
    for (const QString& t : texts)
        out.push_back(toStd(t));
    return out;
}

} // namespace

std::optional<Goal> GoalPeopleActions::createGoal(const QString& title, const QStringList& keywords,
                                                  std::optional<std::int64_t> paletteIdx) {
    std::optional<Goal> goal;
    try {
        goal = ctx_.repo->createGoal(toStd(title), toStdList(keywords), paletteIdx, "");
    } catch (const std::exception& error) {
        ctx_.logError("createGoal", error);
        return std::nullopt;
    }
    ctx_.reloadAll();
    ctx_.scheduleDebouncedSync();
    ctx_.toast(QStringLiteral("Goal '") + qs(goal->title) + QStringLiteral("' created"));
    return goal;
}

std::optional<Goal> GoalPeopleActions::updateGoal(const QString& goalId, const QString& title,
                                                  const QStringList& keywords, std::int64_t paletteIdx) {
    std::optional<Goal> goal;
    try {
        goal = ctx_.repo->updateGoal(toStd(goalId), toStd(title), toStdList(keywords), paletteIdx,
                                     std::nullopt, std::nullopt);
    } catch (const std::exception& error) {
        ctx_.logError("updateGoal", error);
        return std::nullopt;
    }
    if (!goal) return std::nullopt;
    ctx_.reloadAll();
    ctx_.scheduleDebouncedSync();
    ctx_.toast(QStringLiteral("Goal '") + qs(goal->title) + QStringLiteral("' updated"));
    return goal;
}

void GoalPeopleActions::deleteGoal(Goal goal) {
    try {
        ctx_.repo->deleteGoal(goal.id);
    } catch (const std::exception& error) {
        ctx_.logError("deleteGoal", error);
        return;
    }
    // Checked only after the delete went through: a refused delete leaves the goal on show.
    if (ctx_.activeGoalId() == goal.id) ctx_.leaveGoal();
    ctx_.reloadAll();
    ctx_.scheduleDebouncedSync();
    ctx_.toast(QStringLiteral("Goal '") + qs(goal.title) + QStringLiteral("' deleted"));
}

std::optional<Person> GoalPeopleActions::promoteAppleContact(const AppleContactCandidate& candidate,
                                                             bool silent, bool reload) {
    std::vector<std::string> aliases;
    // Without this test a contact with no nickname would hand over an empty alias.
    if (!candidate.nickname.isEmpty()) aliases.push_back(toStd(candidate.nickname));
    std::optional<Person> person;
    try {
        person = ctx_.repo->upsertPersonFromContact(toStd(candidate.name), toStd(candidate.phone),
                                                    toStd(candidate.org), aliases, "",
                                                    toStd(candidate.appleContactId));
    } catch (const std::exception& error) {
        ctx_.logError("promoteAppleContact", error);
        // A contact picked on its own (a picker, a mention) is left where it was picked; an import
        // reports its failures as one.
        if (!silent) ctx_.toast(QStringLiteral("Failed to save contact"));
        return std::nullopt;
    }
    if (reload) ctx_.reloadAll();
    // Asked for whatever `reload` says. The import relies on it: when some contacts were refused
    // it starts no sync of its own, and the stored ones still have to go out.
    ctx_.scheduleDebouncedSync();
    if (!silent) ctx_.toast(QStringLiteral("Saved & synced @") + qs(person->name));
    return person;
}

QFuture<int> GoalPeopleActions::importAppleContacts(const QList<AppleContactCandidate>& candidates) {
    int saved = 0;
    // One refused contact does not stop the rest. With three candidates and one refusal `saved`
    // ends at 2, and the toast below reads "Imported 2 of 3 contacts".
    for (const AppleContactCandidate& candidate : candidates)
        if (promoteAppleContact(candidate, true, false)) ++saved;
    ctx_.reloadAll();
    if (saved < candidates.size()) {
        // The sheet stays for another try; the ones stored now are matched, not doubled, then.
        ctx_.toast(
            QStringLiteral("Imported %1 of %2 contacts · storage refused").arg(saved).arg(candidates.size()));
        return QtFuture::makeReadyFuture(saved);
    }
    // Only an empty list gets here with nothing saved, since a refusal has returned above; it ends
    // without a toast.
    if (saved == 0) return QtFuture::makeReadyFuture(0);
    ctx_.services.haptics->impact(HapticStyle::light);
    if (!ctx_.isSyncConfigured()) {
        ctx_.toast(QStringLiteral("Imported %1 contacts").arg(saved));
        return QtFuture::makeReadyFuture(saved);
    }
    ctx_.toast(QStringLiteral("Imported %1 · syncing...").arg(saved));
    // The count is captured by value, as this frame is gone when the sync ends. Should the sync's
    // future be cancelled or fail, the continuation does not run and the caller's future ends the
    // same way, without the count.
    return ctx_.syncNow().then([saved] { return saved; });
}

void GoalPeopleActions::deletePerson(Person person) {
    try {
        ctx_.repo->deletePerson(person.id);
    } catch (const std::exception& error) {
        ctx_.logError("deletePerson", error);
        return;
    }
    ctx_.reloadAll();
    ctx_.scheduleDebouncedSync();
    ctx_.toast(QStringLiteral("Deleted @") + qs(person.name));
}

void GoalPeopleActions::open(const std::string& link) {
    // The opener takes the text: "tel://+62…" does not survive QUrl, the opener rewrites it.
    const QString text = qs(link);
    if (!ctx_.services.urlOpener->open(text)) {
        // Only what stands before the first colon is logged, "tel" for a phone link, so the number
        // stays out of the console. A text without a colon logs an empty string.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        ctx_.services.console->error(QStringLiteral("openURL"), colon < 0 ? QString() : text.left(colon));
    }
}

void GoalPeopleActions::openWhatsApp(const QString& phone) {
    const std::string number = toStd(phone);
    // Two conditions, and failing either leads on to the web link: the number must give an app
    // link, and a handler must exist. The toast at the end is reached only when the number gives
    // no web link either.
    if (const auto app = QuilletCanvasFormatter::whatsappURL(number);
        app && ctx_.services.urlOpener->canOpenWhatsApp()) {
        open(*app);
        return;
    }
    if (const auto web = QuilletCanvasFormatter::whatsappWebURL(number)) {
        open(*web);
        return;
    }
    ctx_.toast(QStringLiteral("Invalid WhatsApp number"));
}

void GoalPeopleActions::callPhone(const QString& phone) {
    if (const auto tel = QuilletCanvasFormatter::telURL(toStd(phone)))
        open(*tel);
    else
        ctx_.toast(QStringLiteral("No phone number"));
}

void GoalPeopleActions::copyPhone(const QString& phone) {
    const QString display = qs(QuilletCanvasFormatter::formatPhoneDisplay(toStd(phone)));
    // Leaves before the clipboard is touched, so what the user had copied stays there.
    if (display.isEmpty()) return;
    ctx_.services.clipboard->setText(display);
    ctx_.services.haptics->impact(HapticStyle::light);
    ctx_.toast(QStringLiteral("Copied: ") + display);
}

} // namespace quillet::app
