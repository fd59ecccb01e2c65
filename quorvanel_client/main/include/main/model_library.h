#pragma once

// The viewer reaches the model library through the library's own interface.
#include <model_import/model_library.h>
