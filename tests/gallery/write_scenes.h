#pragma once
// The pages that write, as a user writes on them: each scene opens its page, fills its form
// as a user would and leaves it one press from sending; `save` is that press. The write walk
// (write_walk_test.cpp) answers the writes one way or another (hostile_replies.h) and looks
// at what the page then says and sends.

#include <QList>
#include <QString>
#include <functional>

namespace gallery {

class Stage;

struct WriteScene {
    // "expense", "sale-cash".
    QString id;
    // Opens the page and fills the form; an empty text when one press would send it, else
    // what did not come.
    std::function<QString(Stage &)> fill;
    // The press that sends (with the page's own question answered yes, where it asks one);
    // false when there is nothing to press, which sends nothing.
    std::function<bool(Stage &)> save;
    // What the page says when the server took the write (empty: it says the server's own
    // words, or closes).
    QString done;
    // The form (objectName) that a write taken closes; empty when the page keeps it.
    QString form;
    // It sells from the terminal: a shift is open, and a sale never answered as booked stays
    // in the cart or waits in the outbox.
    bool sale = false;
    // It needs a shift open first (sales and the shift's closing); the shift's opening needs
    // none open.
    bool opensShift = false;
    // It moves money or stock with a body the server could not know again (no id of its
    // own; a new stock count too): sent twice, it books twice. After no answer, the same body
    // goes out again only once the user said so. (A sale carries its uuid and waits in the
    // outbox; a receipt, a counted line or a closing names what it changes, which the server
    // takes once.)
    bool guarded = false;
};

// Every write scene.
const QList<WriteScene> &writeScenes();

// The question that stands between a write whose outcome is unknown and the same write sent
// again: shown (a dialog holding "Kirim Lagi?"), or nullptr.
QWidget *resendQuestion(const Stage &stage);
// Answers the page's own question (a confirmation that is not the resend one) yes; false
// when none came.
bool answerPageQuestion(Stage &stage);

} // namespace gallery
