/*
 * Remembers where a window stood by writing its rectangle and state as integers under a registry
 * path built from the window's name. Loading reads the same values back, corrects a rectangle that
 * lies off every screen and then applies geometry and state. Both directions build the path with
 * RegistryPath, so name and suffix must be the same at save and load.
 */
#include "controls/IndividualForm.h"

#include "foundation/FileFunctions.h"
#include "foundation/ProgramPaths.h"
#include "foundation/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QString kFormPositions = QStringLiteral("FormPositions");

// These numbers are stored, so renumbering them would misread positions saved earlier.
enum WindowStateOrdinal { kNormal = 0, kMinimised = 1, kMaximised = 2 };

bool OnSomeScreen(const QRect& frame) {
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
        return screen->geometry().intersects(frame);
    });
}

}  // namespace

// A window named Orders with suffix 2 gives FormPositions\Orders_2. Windows with equal name and
// suffix share one entry.
QString TvykFormPositionStore::RegistryPath(const QWidget& AWindow, const QString& ASuffix) {
    QString name = AWindow.objectName();
    if (!ASuffix.isEmpty()) {
        name += QLatin1Char('_') + ASuffix;
    }
    return kFormPositions + QLatin1Char('\\') + name;
}

void TvykFormPositionStore::LoadFormPosition(QWidget& AWindow, TvykRegistry& ARegistry,
                                             const QString& ASuffix) {
    ARegistry.VykExpandRegPath(kFormPositions);
    const QString path = RegistryPath(AWindow, ASuffix);
    const QRect current = AWindow.isMaximized() ? AWindow.normalGeometry() : AWindow.geometry();
    QRect geometry(ARegistry.vykReadInteger(path, QStringLiteral("Left"), current.left()),
                   ARegistry.vykReadInteger(path, QStringLiteral("Top"), current.top()),
                   ARegistry.vykReadInteger(path, QStringLiteral("Width"), current.width()),
                   ARegistry.vykReadInteger(path, QStringLiteral("Height"), current.height()));
    const int state = ARegistry.vykReadInteger(path, QStringLiteral("WindowState"), kNormal);
    // Any overlap with a screen is enough to keep the position. Otherwise an 800 x 600 window on a
    // 1920 x 1080 first screen at 0,0 moves to 560,240.
    if (!OnSomeScreen(geometry) && !QGuiApplication::screens().isEmpty()) {
        const QRect first = QGuiApplication::screens().first()->geometry();
        geometry.moveTopLeft(first.topLeft() + QPoint((first.width() - geometry.width()) / 2,
                                                      (first.height() - geometry.height()) / 2));
    }
    // Set before the state, so that a maximised window has this rectangle to return to.
    AWindow.setGeometry(geometry);
    // A window is never brought back minimised: the operator would not find it.
    AWindow.setWindowState(state == kMaximised ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TvykFormPositionStore::SaveFormPosition(const QWidget& AWindow, TvykRegistry& ARegistry,
                                             const QString& ASuffix) {
    ARegistry.VykExpandRegPath(kFormPositions);
    const QString path = RegistryPath(AWindow, ASuffix);
    int state = kNormal;
    // Tested first because a window can be minimised and maximised at once. It is then stored as
    // minimised and comes back normal.
    if (AWindow.isMinimized()) {
        state = kMinimised;
    } else if (AWindow.isMaximized()) {
        state = kMaximised;
    }
    // Both rectangles leave out the window frame, as setGeometry does, so repeated saving and
    // loading does not shift the window.
    const QRect geometry = state == kNormal ? AWindow.geometry() : AWindow.normalGeometry();
    ARegistry.vykWriteInteger(path, QStringLiteral("WindowState"), state);
    ARegistry.vykWriteInteger(path, QStringLiteral("Top"), geometry.top());
    ARegistry.vykWriteInteger(path, QStringLiteral("Left"), geometry.left());
    ARegistry.vykWriteInteger(path, QStringLiteral("Height"), geometry.height());
    ARegistry.vykWriteInteger(path, QStringLiteral("Width"), geometry.width());
    ARegistry.Flush();
}

QString TvykFormPositionStore::CaptionWithVersion(const QString& ACaption) {
    const QString bitness =
        sizeof(void*) == 8 ? QStringLiteral(" 64-BIT") : QStringLiteral(" 32-BIT");
    // Both arguments are filled in one pass, so a "%2" inside the caption stays as it is.
    return QStringLiteral("%1 - Version %2")
               .arg(ACaption,
                    TvykFileFunctions::GetFileVersion(vykProgramPaths::ProgramFilePath())) +
           bitness;
}
