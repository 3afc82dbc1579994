#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace platform {

// The platform's own small question and notice boxes (the program's message box is Msgform).
enum class BoxIcon { None, Critical, Question, Exclamation, Information };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Shows a box and waits for it. A question is answered Yes only by its Yes button: closing the
// box any other way (Escape, the window's close button, the program ending, its session ending,
// its owner going for good) answers No. Once the program is ending, and for the code of an ended
// session, no box is shown and the answer is what closing it gives; a caller tells the session's
// end from the user's No by waitSessionEnded. Without owner, the main window owns it once it has been on screen (boxOwner); owned, it
// follows its owner (execOwned): asked or open while the owner is away, it waits out of sight.
BoxAnswer messageBox(const QString& text, const QString& title, BoxButtons buttons, BoxIcon icon,
                     QWidget* owner = nullptr);

// Shows a box whose news cannot wait (the system's message box, with one button "确定") and
// returns at once; `closed` runs once it is closed, however that comes (its button, Return,
// Escape, the window's close button, its owner going for good). It is in sight at once whatever
// its owner's state, above every window, and blocks nothing; the boss key hides it with its owner
// and it comes back with it. Without owner, the main window owns it once it has been on screen
// (boxOwner). Nothing is shown once the program is ending, nor by the code of an ended session,
// and `closed` does not run then. With a
// test's handler installed, the handler answers it and `closed` runs at once.
void systemMessageBox(const QString& text, const QString& title, BoxIcon icon, QWidget* owner,
                      std::function<void()> closed);

// Lays a box out as the program's boxes are: its picture beside its text over a row of buttons, at
// the right or centred; the box takes the size its contents need.
void layOutBox(QWidget* box, QWidget* picture, QWidget* text, const QList<QWidget*>& buttons, bool centred);

// The caption a box shows: its title, or the program's title "Quillor" when the title is empty.
[[nodiscard]] QString boxCaption(const QString& title);

// Tests answer the boxes themselves (the handler gets the caption the box would show); a null
// handler restores the real boxes.
using BoxHandler = std::function<BoxAnswer(const QString& text, const QString& title, BoxButtons, BoxIcon)>;
void setMessageBoxHandler(BoxHandler handler);

} // namespace platform
