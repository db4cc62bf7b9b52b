// Object trees back to text: a file read and written again is the same file, and what the writer
// makes reads back as the same tree.
#include "content/ObjectTreeWriter.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/ObjectTreeReader.hpp"

namespace rideout {
namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ObjectTreeWriter, AFileReadAndWrittenAgainIsUnchanged) {
    // Whole numbers and fractions keep their form; defaults stay out; field order is the file's.
    const std::string fixture = R"({
 "objects": [
  {
   "name": "Root",
   "tag": "street",
   "layer": 3,
   "active": false,
   "position": [
    0.96,
    -2.5,
    131.0
   ],
   "rotation": [
    12.0,
    -90.0,
    0.0
   ],
   "scale": [
    1.0,
    0.125,
    1.0
   ],
   "components": [
    {
     "type": "Probe",
     "enabled": false,
     "fields": {
      "zeta": 60,
      "alpha": 0.3,
      "flag": true,
      "none": null,
      "list": [
       1,
       2.5,
       "/Root/Child"
      ],
      "record": {
       "b": -1,
       "a": "text"
      }
     }
    }
   ],
   "children": [
    {
     "name": "Child"
    }
   ]
  }
 ]
}
)";
    std::string error;
    const auto roots = ObjectTreeReader::parse(fixture, "fixture", error);
    ASSERT_TRUE(roots) << error;
    EXPECT_EQ(ObjectTreeWriter::write(*roots), fixture);
}

// The generated scene, which the level tool reads, fixes and writes back.
TEST(ObjectTreeWriter, TheGeneratedSceneComesBackByteForByte) {
    const std::string path = std::string(RIDEOUT_CONTENT_ROOT) + "/scenes/Game.json";
    std::string error;
    const auto roots = ObjectTreeReader::read(path, error);
    ASSERT_TRUE(roots) << error;
    EXPECT_EQ(ObjectTreeWriter::write(*roots), readText(path));
}

TEST(ObjectTreeWriter, WhatItWritesReadsBackAsTheSameTree) {
    ObjectData o;
    o.name = "Node";
    o.position = {0.1f, 1e-7f, -0.0f};
    ComponentData c;
    c.type = "Probe";
    c.fields.push_back({"ref", Value::fromRef("/Elsewhere")});
    c.fields.push_back({"unset", Value::fromRef("")});
    c.fields.push_back({"vector", Value::fromVector({1.5, 2.0, -3.25})});
    c.fields.push_back({"count", Value::fromWhole(4)});
    o.components.push_back(c);
    std::string error;
    const auto back = ObjectTreeReader::parse(ObjectTreeWriter::write({o}), "written", error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 1u);
    const ObjectData& b = back->front();
    EXPECT_EQ(b.position, o.position) << "floats come back exactly";
    ASSERT_EQ(b.components.size(), 1u);
    const auto& f = b.components[0].fields;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].value.text, "/Elsewhere");
    EXPECT_EQ(f[1].value.kind, Value::Kind::Null) << "an unset reference is written as null";
    EXPECT_EQ(f[2].value.asNumbers(), (std::vector<double>{1.5, 2.0, -3.25}));
    EXPECT_TRUE(f[3].value.whole);
    EXPECT_EQ(f[3].value.number, 4.0);
}

}  // namespace
}  // namespace rideout
