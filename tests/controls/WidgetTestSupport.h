#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>

// Shows a top-level window and makes it the active one, so focus works.
inline ::testing::AssertionResult ShowActive(QWidget& AWindow) {
    AWindow.show();
    AWindow.activateWindow();
    if (!QTest::qWaitForWindowActive(&AWindow)) {
        return ::testing::AssertionFailure() << "window did not become active";
    }
    return ::testing::AssertionSuccess();
}

// The colour the widget paints in its centre.
inline QColor CentreColour(QWidget& AWidget) {
    const QImage image = AWidget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
