#pragma once

class QString;

// The program's version: the release number, and in a build from a git checkout also what
// `git describe` said when the build was configured, e.g. "0.1 (0b1d8cb-dirty)".
QString duvo_version();
