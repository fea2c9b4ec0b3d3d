/*
 * A test scripts a reply, has a screen built on a fixed clock and waits until it stops loading,
 * then reads the result through free functions that take the screen or its table. To go further it
 * scripts another reply with answer, triggers a load, for instance with click, and calls
 * waitLoaded again before reading. The readers query the table's model rather than painted pixels,
 * so they see whole texts even where a column cuts them.
 */
#pragma once
// Opening a report page against the fake back-office and reading it back: summary cards,
// table cells with their colours and alignments, empty cards.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "support/api_fixture.h"

namespace report_test {

inline Json ok(Json data) { return Json{{"success", true}, {"status", "success"}, {"data", std::move(data)}}; }
inline Json failed(const char *message) { return Json{{"success", false}, {"status", "error"}, {"message", message}}; }

// 7 March 2025, a Friday, late afternoon.
inline QDateTime fixedNow() { return QDateTime(QDate(2025, 3, 7), QTime(16, 45)); }

class ReportPageFixture : public ApiFixture {
protected:
    // Builds the page with the fixed clock, shows it and waits for its first load.
    template <typename Screen> std::unique_ptr<Screen> open(const QString &path, const Json &reply, int width = 1100) {
        // Scripted before the page exists, so that its first request already finds the reply.
        server.on("GET", path, FakeReply::json(reply));
        auto screen = std::make_unique<Screen>(nullptr, [] { return fixedNow(); });
        screen->resize(width, 800);
        screen->show();
        // EXPECT rather than ASSERT, because this function returns a value: after a timeout the
        // test is marked failed but still gets its page.
        EXPECT_TRUE(waitLoaded(*screen));
        return screen;
    }

    // False if the page is still loading after 5 seconds. The extra event round lets pending
    // layout and paint work finish before a test reads the widgets.
    template <typename Screen> static bool waitLoaded(Screen &screen) {
        const bool done = QTest::qWaitFor([&] { return !screen.isLoading(); }, 5000);
        QApplication::processEvents();
        return done;
    }

    // Answers `path` with `reply` from now on.
    void answer(const QString &path, const Json &reply) {
        server.clearScript();
        server.on("GET", path, FakeReply::json(reply));
    }

    // ASSERT_NE needs a void function and leaves only this one, so the caller runs on after a
    // missing button. A load the click starts is not awaited.
    static void click(QWidget &screen, const char *name) {
        auto *button = screen.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

inline reports::SummaryCard *card(const QWidget &screen, const char *name) {
    return screen.findChild<reports::SummaryCard *>(name);
}
// A missing card yields a text naming it, so a comparison fails readably instead of dereferencing
// null.
inline QString cardValue(const QWidget &screen, const char *name) {
    auto *c = card(screen, name);
    return c ? c->value() : QStringLiteral("<no card %1>").arg(QLatin1String(name));
}

inline QString cell(const reports::ReportTableCard *table, int row, int column) {
    return table->model()->data(table->model()->index(row, column)).toString();
}
inline QColor cellColor(const reports::ReportTableCard *table, int row, int column) {
    return table->model()->data(table->model()->index(row, column), Qt::ForegroundRole).value<QColor>();
}
inline QFont cellFont(const reports::ReportTableCard *table, int row, int column) {
    return table->model()->data(table->model()->index(row, column), Qt::FontRole).value<QFont>();
}
// Read from row 0, so the table needs at least one row. The mask drops vertical flags, letting
// tests compare with plain Qt::AlignRight.
inline Qt::Alignment cellAlign(const reports::ReportTableCard *table, int column) {
    return table->model()->data(table->model()->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
}
inline Qt::Alignment headerAlign(const reports::ReportTableCard *table, int column) {
    return table->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
}
// Texts as the model presents them: a column declared "Produk" reads "PRODUK".
inline QStringList headers(const reports::ReportTableCard *table) {
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << table->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}
inline QStringList column(const reports::ReportTableCard *table, int col) {
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r) out << cell(table, r, col);
    return out;
}

// QColor versions of the reports constants, comparable with cellColor. Importing both namespaces
// makes an unqualified kGreen ambiguous.
inline const QColor kGreen = QColor::fromRgba(reports::kGreen);
inline const QColor kDarkGreen = QColor::fromRgba(reports::kDarkGreen);
inline const QColor kRed = QColor::fromRgba(reports::kRed);
inline const QColor kDeepRed = QColor::fromRgba(reports::kDeepRed);

} // namespace report_test
