#pragma once
class TAppForm;

// "Sample Values": fills both tables with the built-in example (18 loads,
// 7 containers), computes the volumes and totals, and puts both tables at
// column 1, row 1.
void fillSampleValues(TAppForm& form);
