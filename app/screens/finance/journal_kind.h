#pragma once
// What sets the expense journal and the income journal apart: texts, record keys, categories,
// colours and the facade's operations. One journal screen and one entry form serve both.

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include "core/json.h"

struct JournalKind {
    bool income = false;

    // Record keys.
    const char *idKey;
    const char *nameKey;
    const char *dateKey;

    // The list.
    QString nameColumn;
    QString emptyText;
    QString loadFailurePrefix;  // "Gagal memuat pengeluaran: "
    QColor color;               // marker and amount
    QColor chipColor;           // category chip

    // The delete.
    QString deleteTitle;
    QString deleteQuestion;     // followed by the quoted name and "?"
    QString deleteSuccess;      // when the reply has no `message`

    // The entry form.
    QString titleNew;
    QString titleEdit;
    QString nameLabel;
    QString nameHint;
    QString nameRequired;
    QString saveSuccess;        // when the reply has no `message`

    // Categories in order as (key, label): the expense journal's names are both; the income
    // journal sends the key and shows the label.
    QList<QPair<QString, QString>> categories;
    QString defaultCategory;    // a key

    static const JournalKind &expenseJournal();
    static const JournalKind &incomeJournal();

    // Whether `key` is one of the categories (letter case included).
    bool hasCategory(const QString &key) const;
    // The label of a key; empty when unknown.
    QString labelOf(const QString &key) const;
    // The category a row shows: the expense journal its `category` ("-" when absent); the
    // income journal the label of its key (of "lainnya" when absent; the key itself when unknown).
    QString rowCategory(const Json &row) const;

    // The facade's operations of this journal.
    QCoro::Task<Json> loadPage(QString userId, QString startDate, QString endDate, int page) const;
    QCoro::Task<Json> save(Json record) const;
    QCoro::Task<Json> remove(qint64 id) const;
};
