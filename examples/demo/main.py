"""The bundled demo application: shows what the host runs on."""
import sys


def main(argv):
    import _w32
    import _w32ssl
    import libsip
    import libqtc
    print("qthost demo")
    print("  interpreter:", sys.version.split()[0], "optimisation level", sys.flags.optimize)
    print("  arguments:", argv)
    print("  host modules:", ", ".join(m.__name__ for m in (_w32, _w32ssl, libsip, libqtc)))
