#pragma once

// Symbols are hidden by default; the host, the plug-ins and the app all link the one shared copy of
// the embedding library, so every public class and function is exported through this macro.
#define EMBEDDING_EXPORT __attribute__((visibility("default")))
