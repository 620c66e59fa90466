#pragma once
// A project fixture shared by the project and tool tests.
namespace lumi {
class TProject;
}

namespace lumi::test {

// A project with a 16 x 12 picture, a two-area mask, changed wave sets, rain, two sound
// entries, build options, a picture and a caption, and non-ASCII title text.
void MakeFixtureProject(TProject& p);

}  // namespace lumi::test
