// Filled in by the magnitude kernels.
