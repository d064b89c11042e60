// What every module was built for; the loader compares it with its own before calling the module.
extern "C" __attribute__((visibility("default"))) const char kq_module_abi[] = KQ_MODULE_ABI;
