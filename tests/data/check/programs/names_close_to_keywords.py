final = 10
print(final)
one, form = 1, []
form.append(one)
numbers = iter([1, 2])
print(next(numbers), round(2.5))
