x: lenn = 1
pritn(x)
for i in rnage(3):
    pass


def scale(a: flot):
    return a
