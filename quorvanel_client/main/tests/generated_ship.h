#pragma once

// The generated EBMX ship block the in-process program tests open: "gemi_blok_B12.ebmx" with its
// frame system in the part names, as `openOn` expects it.

#include <shipgen/ship_model.h>

#include <QString>

namespace qv::test {

// Writes the package into `folder` and answers its number of objects.
inline int writeEbmxShip(const QString& folder, int targetObjects = 120) {
    kv::shipgen::ShipOptions options;
    options.target_objects = targetObjects;
    options.detail = 1;
    options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
    options.source_file_name = "gemi_blok_B12.ebmx";
    return int(kv::shipgen::writeShipPackage(folder.toStdString(), options).objects.size());
}

}  // namespace qv::test
