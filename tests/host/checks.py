"""The host tests' shared reporting: one line per check, and the count of failures."""
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name)
    if not ok:
        failures.append(name)
        if detail:
            print("     " + str(detail).replace("\n", "\n     "))


def summary():
    """Prints the count of failed checks; the exit code for the script."""
    print("%d failed" % len(failures))
    return 1 if failures else 0
