#pragma once

#include "field_kind.h"

#include <span>

// How a changed or deleted row is found in its table on write-back.
enum class UpdateMode { KeyOnly, AllColumns };

// Which handler shows a refused post in a message box.
enum class PostErrorHandler { None, FormaFarPostError, UIXGRAMAPostError };

enum ColumnFlag : unsigned { Required = 1, Key = 2 };

struct ColumnSpec {
    const char* name;
    FieldKind kind;
    int size;  // characters of text; digits of a decimal
    int scale; // digits after the point of a decimal
    unsigned flags;
    const char* displayFormat; // "" when the number shows in its shortest form
};

// One table set: its four parts, its table and its write-back.
struct TableSetSpec {
    const char* name; // the cache
    const char* sourceQuery;
    const char* provider;
    const char* dataSource; // "" when the set has none
    const char* table;
    UpdateMode updateMode;
    bool writeBack; // after every post and delete
    bool readOnly;
    PostErrorHandler postError;
    const char* statement;
    std::span<const ColumnSpec> columns;
};

// Every table set of the data module, in the order the module holds them.
std::span<const TableSetSpec> tableSetCatalog();
