#pragma once

#include <QCoreApplication>
#include <QThread>

// Tables and codecs belong to the main thread; a debug build stops where another
// thread reaches them.
#define VYK_ASSERT_MAIN_THREAD()                        \
    Q_ASSERT(QCoreApplication::instance() == nullptr || \
             QThread::currentThread() == QCoreApplication::instance()->thread())
