// Where a restored window may stand: moved back when its title bar is out of reach,
// reduced when it is larger than its screen, left alone otherwise.

#include "apps/common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

#include <ostream>
#include <string>

namespace {

struct PlacementCase {
    const char* name;
    QList<QRect> screens;
    QRect frame;
    QRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitOnScreensTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(FitOnScreensTest, TitleBarWithinReachAndSizeWithinTheScreen)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(FitOnScreens(c.frame, c.screens, 24), c.expected);
}

const QRect kScreen(0, 0, 1280, 1024);
// A second monitor to the left of the primary one, with a panel at its top.
const QRect kLeftScreen(-1920, 30, 1920, 1050);

INSTANTIATE_TEST_SUITE_P(
    Cases, FitOnScreensTest,
    testing::Values(
        PlacementCase{"Inside", {kScreen}, QRect(100, 100, 500, 200), QRect(100, 100, 500, 200)},
        PlacementCase{"WholeScreen", {kScreen}, kScreen, kScreen},
        // Only the title bar needs to be in reach: the rest may hang out.
        PlacementCase{"LowerPartBelowTheScreen", {kScreen}, QRect(100, 900, 500, 400), QRect(100, 900, 500, 400)},
        PlacementCase{"PastTheRightEdge", {kScreen}, QRect(1500, 100, 500, 200), QRect(780, 100, 500, 200)},
        PlacementCase{"PartlyPastTheRightEdge", {kScreen}, QRect(1000, 100, 500, 200), QRect(780, 100, 500, 200)},
        PlacementCase{"AboveTheScreen", {kScreen}, QRect(100, -10, 500, 200), QRect(100, 0, 500, 200)},
        PlacementCase{"TitleBarBelowTheScreen", {kScreen}, QRect(100, 1010, 500, 200), QRect(100, 824, 500, 200)},
        PlacementCase{"FarAway", {kScreen}, QRect(-9000, 9000, 500, 200), QRect(0, 824, 500, 200)},
        PlacementCase{"LargerThanTheScreen", {kScreen}, QRect(0, 0, 3000, 2000), QRect(0, 0, 1280, 1024)},
        PlacementCase{"LargerAndOffTheScreen", {kScreen}, QRect(-100, 50, 2000, 500), QRect(0, 50, 1280, 500)},
        // Another monitor counts as reachable.
        PlacementCase{"OnTheLeftMonitor", {kScreen, kLeftScreen}, QRect(-1500, 100, 500, 200),
                      QRect(-1500, 100, 500, 200)},
        PlacementCase{"AcrossBothMonitors", {kScreen, kLeftScreen}, QRect(-200, 100, 500, 200),
                      QRect(-200, 100, 500, 200)},
        // The left monitor's panel covers the title bar: onto that monitor, below it.
        PlacementCase{"UnderTheLeftMonitorsPanel", {kScreen, kLeftScreen}, QRect(-1500, 10, 500, 200),
                      QRect(-1500, 30, 500, 200)},
        // The monitor it was on is gone: onto the nearest one.
        PlacementCase{"MonitorGone", {kScreen}, QRect(-1500, 100, 500, 200), QRect(0, 100, 500, 200)},
        PlacementCase{"NoScreens", {}, QRect(-1500, 100, 500, 200), QRect(-1500, 100, 500, 200)}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

struct RestoreCase {
    const char* name;
    QPoint position;
    QSize size;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreWindowGeometryTest : public testing::TestWithParam<RestoreCase> {};

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Whatever a settings file held, the window opens wholly on the screen and at least
// at its minimum size.
TEST_P(RestoreWindowGeometryTest, OnTheScreenAtLeastAtTheMinimumSize)
{
    const RestoreCase& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.height(), 560);
    QWidget window;
    window.setMinimumSize(350, 500);
    RestoreWindowGeometry(window, c.position, c.size);
    EXPECT_GE(window.width(), 350);
    EXPECT_GE(window.height(), 500);
    EXPECT_TRUE(screen.contains(window.geometry())) << window.x() << "," << window.y() << " " << window.width()
                                                    << "x" << window.height();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreWindowGeometryTest,
    testing::Values(RestoreCase{"BelowTheScreenAndBelowTheMinimum", QPoint(100, 3000), QSize(433, 100)},
                    RestoreCase{"LowestTop", QPoint(100, kMin), QSize(433, 500)},
                    RestoreCase{"LowestEverything", QPoint(kMin, kMin), QSize(kMin, kMin)},
                    RestoreCase{"HighestEverything", QPoint(kMax, kMax), QSize(kMax, kMax)},
                    RestoreCase{"HighestSizeAtTheOrigin", QPoint(0, 0), QSize(kMax, kMax)},
                    RestoreCase{"Zeros", QPoint(0, 0), QSize(0, 0)}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

} // namespace
