#pragma once

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent>

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace BackgroundTask {

// Runs `work` on `pool` and hands its result to `done` on the thread of `context`, unless the
// context is gone by then (the watcher is the context's child and dies with it).
template <typename Work, typename Done>
void run(QThreadPool *pool, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context,
                     [watcher, done = std::move(done)] {
                         done(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

// Waits until every task run with `context` has handed its result back (its watcher is the
// context's child until then), draining `pools` meanwhile (tests).
inline void waitForAll(QObject *context, std::initializer_list<QThreadPool *> pools)
{
    while (!context->findChildren<QFutureWatcherBase *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        for (QThreadPool *pool : pools)
            pool->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace BackgroundTask
