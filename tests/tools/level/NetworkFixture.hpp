/*
 * Supplies the level tests with a scene as JSON text, a temporary content folder holding the
 * template that scene names, and a parser from text to object tree. A test takes networkFixture(),
 * may edit it as a string, and passes it to parseNetwork(). The resulting tree goes to the code
 * under test, while NetworkContent::str() gives the checker its content folder. The scene and the
 * folder must agree on the template name Van and on the distances described below.
 */
#pragma once
// A small lane network that checks clean: two junctions joined by one three-node lane, each junction
// with that lane's end as its one exit, a signal group and a traffic light at node 3, a parked-car
// spot, and a registry whose one template arrives 3 m beyond the largest side offset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/ObjectTreeReader.hpp"
#include "support/TempDir.hpp"

namespace rideout::testing {

// Tests edit this text by exact match, so its spacing and the comma and blank after each field
// matter: a removed way_before takes both with it. Order matters too, since a search for the first
// "ways": 1 must land on Way-1.
inline const char* networkFixture() {
    return R"({ "objects": [
  { "name": "AIContoller",
    "components": [ { "type": "AIContoller", "fields": { "AIVehicle": {
        "maxSideLength": 5.0, "AIVehicleTemplates": [ "template:Van" ] } } } ],
    "children": [
      { "name": "Path-1", "components": [ { "type": "VehiclePath" } ], "children": [
          { "name": "1", "layer": 2, "position": [ 0, 0, 10 ], "components": [
              { "type": "VehicleWay", "fields": { "way_before": "/AIContoller/Ways/Way-1", "way_next": "/AIContoller/Path-1/2", "mode": 1 } },
              { "type": "SphereCollider", "fields": { "trigger": true, "radius": 0.5 } } ] },
          { "name": "2", "layer": 2, "position": [ 0, 0, 20 ], "components": [
              { "type": "VehicleWay", "fields": { "way_before": "/AIContoller/Path-1/1", "way_next": "/AIContoller/Path-1/3", "mode": 1 } },
              { "type": "SphereCollider", "fields": { "trigger": true, "radius": 0.5 } } ] },
          { "name": "3", "layer": 2, "position": [ 0, 0, 30 ], "components": [
              { "type": "VehicleWay", "fields": { "way_before": "/AIContoller/Path-1/2", "way_next": "/AIContoller/Ways/Way-2", "mode": 1 } },
              { "type": "SphereCollider", "fields": { "trigger": true, "radius": 0.5 } } ] } ] },
      { "name": "Ways", "children": [
          { "name": "Way-1", "position": [ 0, 0, 0 ], "components": [ { "type": "VehicleWays", "fields": {
              "ways": 1, "way1": "/AIContoller/Path-1/1", "stopDistance": 9.0 } } ] },
          { "name": "Way-2", "position": [ 0, 0, 40 ], "components": [ { "type": "VehicleWays", "fields": {
              "ways": 1, "way1": "/AIContoller/Path-1/3", "stopDistance": 9.0, "traffic": true,
              "TrafficWays1": [ "/AIContoller/Path-1/3" ], "TrafficTime": 10.0 } } ] } ] },
      { "name": "Spot-1", "layer": 2, "position": [ 9, 0.15, 20 ], "components": [
          { "type": "VehicleParked" },
          { "type": "SphereCollider", "fields": { "trigger": true, "radius": 0.5 } } ] },
      { "name": "Light-1", "position": [ 8, 0.15, 27 ], "components": [ { "type": "TrafficLight", "fields": {
          "Way": "/AIContoller/Path-1/3", "renderObject": "/AIContoller/Light-1/Lamp" } } ],
        "children": [ { "name": "Lamp" } ] } ] } ] })";
}

/// A content folder holding the one template the fixture's registry lists.
class NetworkContent {
public:
    // The default 8.0 less the scene's maxSideLength of 5.0 gives the 3 m margin; a smaller
    // argument narrows it.
    explicit NetworkContent(double nextPointDistance = 8.0) {
        std::filesystem::create_directories(dir / "templates");
        // The folder must exist first, as a stream creates no directories. This temporary stream
        // closes at the end of the statement, so the file is complete before a test reads it.
        std::ofstream(dir / "templates" / "Van.json")
            << R"({ "objects": [ { "name": "Van", "components": [ { "type": "AIVehicle", "fields": { "nextPointDistance": )"
            << nextPointDistance << " } } ] } ] }";
    }
    std::string str() const { return dir.str(); }
    TempDir dir;
};

// Uses EXPECT because ASSERT cannot return from a function with a result. After a parse error the
// test is marked failed but runs on with an empty list, so callers still check what they look up.
inline std::vector<ObjectData> parseNetwork(const std::string& text) {
    std::string error;
    auto roots = ObjectTreeReader::parse(text, "fixture.json", error);
    EXPECT_TRUE(roots) << error;
    return roots ? *roots : std::vector<ObjectData>{};
}

}  // namespace rideout::testing
