#pragma once
// The two figures of a report table, shared by the report benches:
//   - from the reply's bytes to the painted table (`build` parses them and makes the card);
//   - one page of scrolling, the page then in view painted.

#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "screens/reports/report_table.h"

namespace bench {

template <class Build>
void replyToPaintedTable(benchmark::State &state, const QByteArray &bytes, Build build) {
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        reports::ReportTableCard *card = build(bytes);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        rows = card->model()->rowCount();
        delete card;
    }
    state.counters["rows"] = rows;
}

inline void scrollOnePage(benchmark::State &state, reports::ReportTableCard *card) {
    QScrollBar *bar = card->view()->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() + bar->pageStep() > bar->maximum()) bar->setValue(0);
        card->view()->viewport()->grab();
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + bar->pageStep());
        card->view()->viewport()->grab(); // the page now in view, painted
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    delete card;
}

} // namespace bench
