#pragma once
// Number formats of a map's info panel text (MapPageItem::GetInfoPanelContentFor).

// Decimals of the scale denominator n: 0 from 100000 on, 1 from 10000, 2 from 1000,
// 3 above 100, else 4.
unsigned MapInfoScalePrecision(double n);
