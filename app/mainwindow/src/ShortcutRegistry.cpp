/*
 * Makes each registered key fire one thing in the window, whether the entry's target is a button,
 * an action or some other object with a slot. The entries are built with fromAction() or
 * fromKey(), apply() settles which action carries their keys and adds it to the window, and
 * updateToolTips() then writes the first key into the tips. An action created by apply() is kept
 * in the entry, so updateToolTips() reaches it if it runs afterwards.
 */
#include "mainwindow/ShortcutRegistry.h"

#include <QAction>
#include <QToolButton>
#include <QWidget>

// The shortcuts are copied now; apply() later puts this copy back if the action's keys have
// changed meanwhile.
ShortcutRegistry::Entry ShortcutRegistry::fromAction(QObject* target, QAction* action)
{
    Entry entry;
    entry.target = target;
    entry.action = action;
    entry.shortcuts = action->shortcuts();
    return entry;
}

// With no action set, apply() either uses the target, if that is an action with keys of its own,
// or creates one.
ShortcutRegistry::Entry ShortcutRegistry::fromKey(QObject* target, const QKeySequence& key)
{
    Entry entry;
    entry.target = target;
    entry.shortcuts = {key};
    return entry;
}

void ShortcutRegistry::apply(QWidget* window)
{
    for (Entry& entry : entries) {
        auto* button = qobject_cast<QToolButton*>(entry.target.data());
        auto* targetAction = qobject_cast<QAction*>(entry.target.data());
        if (entry.action) {
            // The target gives up its own key first, since Qt treats a key held twice in one
            // window as ambiguous. The order also matters when the target is the action itself: it
            // is emptied here and gets its keys back below.
            if (button)
                button->setShortcut(QKeySequence());
            else if (targetAction)
                targetAction->setShortcuts(QList<QKeySequence>());
            if (entry.action->shortcuts() != entry.shortcuts)
                entry.action->setShortcuts(entry.shortcuts);
            if (!entry.shortcuts.isEmpty())
                window->addAction(entry.action);
            continue;
        }
        if (targetAction && !targetAction->shortcuts().isEmpty()) {
            if (targetAction->shortcuts() != entry.shortcuts)
                targetAction->setShortcuts(entry.shortcuts);
            window->addAction(targetAction);
            continue;
        }
        if (button) {
            button->setShortcut(QKeySequence());
            // A button without a given receiver and slot is clicked by its key.
            if (!entry.receiver && !entry.slot) {
                entry.receiver = button;
                entry.slot = SLOT(click());
            }
        }
        if (entry.shortcuts.isEmpty() || !entry.receiver || !entry.slot)
            continue;
        auto* action = new QAction(window);
        // Remembering the action sends a later apply() through the first branch, so no second
        // action is made for the same key.
        entry.action = action;
        QObject::connect(action, SIGNAL(triggered()), entry.receiver, entry.slot);
        window->addAction(action);
        action->setShortcuts(entry.shortcuts);
    }
}

void ShortcutRegistry::updateToolTips()
{
    for (const Entry& entry : entries) {
        if (!entry.target || entry.shortcuts.isEmpty())
            continue;
        const QString key = entry.shortcuts.first().toString(QKeySequence::PortableText);
        if (auto* button = qobject_cast<QToolButton*>(entry.target.data())) {
            QString tip = button->toolTip();
            // A suffix from an earlier call goes first.
            if (const int suffix = tip.lastIndexOf(QLatin1String(" (")); suffix > 0)
                tip.truncate(suffix);
            // Both texts go into a single arg() call, so a percent sequence within the tip is not
            // taken for a placeholder.
            tip = QStringLiteral("%1 (%2)").arg(tip, key);
            button->setToolTip(tip);
            if (entry.action) {
                entry.action->setToolTip(tip);
                entry.action->setStatusTip(button->statusTip());
            }
        } else if (auto* action = qobject_cast<QAction*>(entry.target.data())) {
            action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), key));
        }
    }
}
