/*
 * Places the vessel at chosen points, recomputes the sea floor shadow and compares the cells that
 * are not zero with what is expected. The shadow grid lives in the global world, so what one
 * update leaves there is what the next one starts from. The cases cover the pattern below the
 * start position, fading with height, removal of the old patch, and clipping at the edges of the
 * grid. A test has to call updateSeaFloorShadow after each move, since placing the vessel changes
 * its position and nothing else.
 */
#include <cmath>
#include <map>
#include <utility>

#include "sim/shadow.h"
#include "tests/support/sim_fixture.h"

namespace {

using Cell = std::pair<int, int>;

// Keys are (row, column) and the map sorts them by row first, so begin() is the lowest shaded row
// and, within it, the lowest column.
std::map<Cell, float> shadedCells() {
    std::map<Cell, float> cells;
    // Rows lie size cells apart, not kGridCapacity, so the row stride has to be the current size.
    const int n = world.seaFloor.size;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (world.seaFloor.shadow[r * n + c] != 0.0f) cells[{r, c}] = world.seaFloor.shadow[r * n + c];
    return cells;
}

class SeaFloorShadow : public StartedWorld {
protected:
    // Writes the position without the wall limits, which lets a test put the vessel outside the
    // tank.
    void placeVessel(float x, float y, float z) { world.vessel.pos = {x, y, z}; }
};

}  // namespace

TEST_F(SeaFloorShadow, StartPositionShadesElevenCells) {
    placeVessel(0.0f, 7.0f, 0.0f);
    updateSeaFloorShadow();
    const std::map<Cell, float> cells = shadedCells();
    const std::map<Cell, double> expected = {
        {{15, 15}, -0.2},     {{14, 15}, -0.12},    {{16, 15}, -0.12},    {{15, 14}, -0.08},
        {{15, 16}, -0.08},    {{14, 14}, -0.05578}, {{14, 16}, -0.05578}, {{16, 14}, -0.05578},
        {{16, 16}, -0.05578}, {{13, 15}, -0.04},    {{17, 15}, -0.04},
    };
    // The sizes are compared first, so an extra shaded cell fails the test even though the loop
    // below looks up just the expected ones.
    ASSERT_EQ(cells.size(), expected.size());
    for (const auto& [cell, value] : expected) {
        ASSERT_EQ(cells.count(cell), 1u) << "cell (" << cell.first << ", " << cell.second << ")";
        EXPECT_NEAR(cells.at(cell), value, 1e-5) << "cell (" << cell.first << ", " << cell.second << ")";
    }
}

TEST_F(SeaFloorShadow, FadesAsTheVesselRises) {
    placeVessel(0.0f, 12.9f, 0.0f);
    updateSeaFloorShadow();
    std::map<Cell, float> cells = shadedCells();
    ASSERT_EQ(cells.size(), 1u);
    // The depth of shade fits a straight fade that ends at height 13: 0.2 at height 7, six units
    // below, becomes 0.2 * 0.1 / 6 = 0.0033 at 12.9.
    EXPECT_NEAR(cells.at({15, 15}), -0.0033, 5e-5);

    placeVessel(0.0f, 13.0f, 0.0f);
    updateSeaFloorShadow();
    EXPECT_TRUE(shadedCells().empty());
}

TEST_F(SeaFloorShadow, ClearsTheOldPatchBeforeDrawingTheNew) {
    placeVessel(-10.0f, 2.0f, -5.0f);
    updateSeaFloorShadow();
    placeVessel(10.0f, 2.0f, 5.0f);
    updateSeaFloorShadow();
    for (const auto& [cell, value] : shadedCells()) {
        // The first patch lay at negative x, in the low columns, so a shaded column under 20 can
        // only be left over from it.
        EXPECT_GE(cell.second, 20) << "stale shadow at column " << cell.second;
        EXPECT_LT(value, 0.0f);
    }
}

TEST_F(SeaFloorShadow, BlockAtTheCornerIsCutAtTheGridEdge) {
    // Cell row 27, column 1: the block spans rows 24..30 and columns -2..4,
    // of which only rows 24..29 and columns 0..4 exist. Low enough that all
    // of them are shaded.
    placeVessel(-15.9f, 1.0f, 9.9f);
    updateSeaFloorShadow();
    const std::map<Cell, float> cells = shadedCells();
    // Six rows by five columns remain of the block of seven by seven.
    EXPECT_EQ(cells.size(), 30u);
    for (const auto& [cell, value] : cells) {
        EXPECT_GE(cell.first, 24);
        EXPECT_LE(cell.first, 29);
        EXPECT_GE(cell.second, 0);
        EXPECT_LE(cell.second, 4);
    }
    EXPECT_EQ(cells.count({27, 1}), 1u);
}

TEST_F(SeaFloorShadow, PositionJustOutsideTheTankMapsToCellZero) {
    // Truncation toward zero: less than one cell below x = -18 is column 0.
    placeVessel(-18.5f, 1.0f, -12.3f);
    updateSeaFloorShadow();
    const std::map<Cell, float> cells = shadedCells();
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.begin()->first, Cell(0, 0));
    for (const auto& [cell, value] : cells) {
        // The block reaches three cells to each side of its centre, so from cell 0 it ends at 3.
        EXPECT_LE(cell.first, 3);
        EXPECT_LE(cell.second, 3);
    }
}
