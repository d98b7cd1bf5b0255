def area(radius):
    retrun 3.14 * radius ** 2

whlie (area(1) < 3):
    pass
improt os
x: lenn = 1
pritn(area(2))
