#pragma once
// kyaml: a YAML tree with seeds, a parser (own scanner, libfyaml behind it) and a block emitter.

#include "kyaml/Emit.h"
#include "kyaml/Error.h"
#include "kyaml/NodeRef.h"
#include "kyaml/NodeType.h"
#include "kyaml/Parse.h"
#include "kyaml/Scalar.h"
#include "kyaml/Tree.h"
