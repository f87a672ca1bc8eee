#pragma once

#include "platform/apple_contact_candidate.h"
#include "store/action_context.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <quillet/records.h>

namespace quillet::app {

// Goals, people and a person's phone number. A change runs: repository, reload, debounced sync,
// toast; a failed repository call logs one line and changes nothing.
class GoalPeopleActions {
public:
    explicit GoalPeopleActions(ActionContext context) : ctx_(std::move(context)) {}

    // The stored goal; none when storage refused it (a blank title, for one).
    std::optional<Goal> createGoal(const QString& title, const QStringList& keywords,
                                   std::optional<std::int64_t> paletteIdx);
    // None on failure and for a goal deleted meanwhile (then nothing at all happens).
    std::optional<Goal> updateGoal(const QString& goalId, const QString& title, const QStringList& keywords,
                                   std::int64_t paletteIdx);
    // Deleting the goal on show returns the main list to today. Records are taken by value: the
    // caller's may live in a list the reload replaces.
    void deleteGoal(Goal goal);

    // Saves the contact as a person (merged with a matching one). `reload` false leaves the lists
    // to the caller, who reloads once after many. Unless `silent`, a refusal is toasted.
    std::optional<Person> promoteAppleContact(const AppleContactCandidate& candidate, bool silent,
                                              bool reload = true);
    // Saves every candidate and gives how many were saved. When all were, it toasts so and, when
    // sync is configured, finishes only after the sync it starts; when storage refused some, it
    // toasts how many of how many were stored.
    QFuture<int> importAppleContacts(const QList<AppleContactCandidate>& candidates);
    void deletePerson(Person person);

    // The WhatsApp app when a handler exists, else the web chat.
    void openWhatsApp(const QString& phone);
    void callPhone(const QString& phone);
    // The number's display form onto the clipboard; nothing for an empty one.
    void copyPhone(const QString& phone);

private:
    // Fire and forget; a refused link logs its scheme.
    void open(const std::string& link);

    ActionContext ctx_;
};

} // namespace quillet::app
